# A thin layer over CMake, and the two commands of a fresh machine:
#   make run    needs a C++ compiler, CMake and make; builds the program alone
#               and starts it on the shipped example defaults file.
#   make test   installs the Debian packages the tests need when they are
#               missing (scripts/test-packages), builds everything and runs
#               every test.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS = number_field defaults_file program stored_reports touchstone option_numbers \
               fit_measurement

WARNINGS_BUILD ?= build-warnings

.PHONY: all build run test packages test-sanitize warnings bench fuzz-build fuzz clean

all: build

# Everything that can be built here; what cannot is named at configuration.
build:
	$(CONFIGURE) -DBRANTOVER_REQUIRE_ALL=OFF
	cmake --build $(BUILD) -j $(JOBS)

# Interactive, in the folder that holds the example defaults file; stored
# reports land there too.
run:
	$(CONFIGURE) -DBRANTOVER_REQUIRE_ALL=OFF
	cmake --build $(BUILD) -j $(JOBS) --target brantover
	cd example && $(abspath $(BUILD))/brantover

packages:
	scripts/install-packages

test: packages
	$(CONFIGURE) -DBRANTOVER_REQUIRE_ALL=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, built
# with the strict warnings as errors.
test-sanitize: packages
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRANTOVER_REQUIRE_ALL=ON \
	      -DBRANTOVER_SANITIZE=address,undefined -DBRANTOVER_BENCH=OFF -DBRANTOVER_STRICT_WARNINGS=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Everything built with -Wconversion -Wdouble-promotion -Wshadow
# -Wold-style-cast as errors.
warnings:
	cmake -S . -B $(WARNINGS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANTOVER_STRICT_WARNINGS=ON
	cmake --build $(WARNINGS_BUILD) -j $(JOBS)

bench: build
	$(BUILD)/bench/brantover_bench
	[ ! -x $(BUILD)/bench/brantover_fit_bench ] || $(BUILD)/bench/brantover_fit_bench

# libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang). `make fuzz` runs each for FUZZ_SECONDS, from the regression
# corpus, into a working corpus under $(FUZZ_BUILD)/corpus.
fuzz-build:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANTOVER_FUZZ=ON \
	      -DBRANTOVER_SANITIZE=address,undefined -DBRANTOVER_TESTS=OFF -DBRANTOVER_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t && \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	      $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WARNINGS_BUILD)

// The folder a full-wave model is written to (--openems DIR): made when it
// is absent, refused when it holds anything but the tool's own earlier
// files, and removed again when it was made here and the outputs fail, so
// that a failure leaves nothing behind.
#pragma once

#include <string>

namespace brantover::design_tool {

// The script's name in the folder.
inline constexpr const char* model_script = "model.py";

class model_folder {
  public:
    model_folder() = default;
    // A folder made by open() and not kept is removed (it holds nothing:
    // the outputs are unnamed until they are put in place).
    ~model_folder();
    model_folder(const model_folder&) = delete;
    model_folder& operator=(const model_folder&) = delete;

    // Makes `path` when absent (its parent must exist), or checks that the
    // folder there holds nothing but a model.py the tool wrote and, when
    // `with_response` (the run's response is written too), a model.s2p of
    // its runs: regular files, each with the tool's mark, never a link. False
    // with one line naming the folder or the file.
    bool open(const std::string& path, bool with_response, std::string& error);
    // The outputs are in place: the folder stays.
    void keep() { made_ = false; }
    std::string file(const char* name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    bool made_ = false;
};

}  // namespace brantover::design_tool

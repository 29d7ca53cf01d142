#include "app/tabulim_program.h"

namespace tabulim {

TabulimProgram::TabulimProgram(const QString& programFolder, Services services)
    : main_(std::make_unique<TForm1>(programFolder, services)) {
  // Each window's creation sees what the ones before it set up.
  about_ = new TFrmSobre(main_.get());
  main_->Windows().about = about_;
  ipWindow_ = new TForm6(*main_);
  main_->Windows().ipWindow = ipWindow_;
  newGame_ = new TFrmNovoJogo(*main_);
  main_->Windows().newGame = newGame_;
}

TabulimProgram::~TabulimProgram() = default;

}  // namespace tabulim

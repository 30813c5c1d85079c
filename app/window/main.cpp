// The program's entry: one window, shown until it is closed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QMessageBox>

#include "CommandLine.h"
#include "CountKernel.h"
#include "Main.h"

namespace {

// Whether Qt can have a display to open: a platform chosen (-platform,
// QT_QPA_PLATFORM) or an X or Wayland display in the environment.
bool DisplayNamed(int argc, char** argv) {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are answered before the application needs a display.
  WindowCommand command = ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (command.action == WindowCommand::Action::Help || command.action == WindowCommand::Action::Version) {
    const std::string text =
        command.action == WindowCommand::Action::Help ? WindowHelpText() : WindowVersionText();
    std::fputs(text.c_str(), stdout);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "vistrel: cannot write the output: %s\n", std::strerror(errno ? errno : EIO));
      return 1;
    }
    return 0;
  }
  // Without a display QApplication would abort; a command line that is
  // wrong even before Qt takes its own options out is told as such first.
  if (command.action == WindowCommand::Action::UsageError && !DisplayNamed(argc, argv)) {
    std::fprintf(stderr, "vistrel: %s\nTry 'vistrel --help'.\n", command.error.c_str());
    return 2;
  }
  QApplication application(argc, argv);
  // QApplication has taken its own options out of argv; what is left is ours.
  command = ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (command.action == WindowCommand::Action::UsageError) {
    std::fprintf(stderr, "vistrel: %s\nTry 'vistrel --help'.\n", command.error.c_str());
    return 2;
  }
  // A counting kernel forced by VISTREL_KERNEL that this processor lacks
  // (or an unknown name) is refused rather than silently replaced.
  if (const std::string kernel = KernelChoiceError(); !kernel.empty()) {
    std::fprintf(stderr, "vistrel: %s\n", kernel.c_str());
    QMessageBox::critical(nullptr, QStringLiteral("Vistrel"), QString::fromStdString(kernel));
    return 2;
  }
  TFormMain formMain(TStartup::FromApplication(command.file ? command.file->c_str() : nullptr));
  return application.exec();
}

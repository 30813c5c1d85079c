// The program's entry: one window, shown until it is closed.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>

#include "CommandLine.h"
#include "CountKernel.h"
#include "Main.h"

int main(int argc, char** argv) {
  // --help and --version are answered before the application needs a display.
  WindowCommand command = ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (command.action == WindowCommand::Action::Help || command.action == WindowCommand::Action::Version) {
    const std::string text =
        command.action == WindowCommand::Action::Help ? WindowHelpText() : WindowVersionText();
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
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

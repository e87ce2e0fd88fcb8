#pragma once
// The program's options without a window: --help and --update-followed.
#include <QStringList>
#include <optional>

namespace commandline {

// The text of --help.
QString helpText();

// Runs an option of the command line when it names one and gives the exit
// status; nothing when the window is to start. Exit status of
// --update-followed: 0 nothing failed, 1 something failed, 2 could not start.
std::optional<int> run(int &argc, char **argv);

} // namespace commandline

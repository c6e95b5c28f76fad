// The console log: every line the tool writes goes to standard output through here, ended by
// CR LF and handed over at once. A failed write ends the run with the I/O error 101.
#pragma once

#include <string_view>

// Appends the text to the current line.
void LogText(std::string_view text);
// Appends the text and ends the line with CR LF.
void LogLine(std::string_view text);

// Hands over whatever the log still holds, ignoring failures; for the fatal report.
void FlushConsoleLog();

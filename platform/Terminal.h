#pragma once
// Standard error as a person at a terminal sees it: whether it is a terminal at all, how wide
// it is, and the one status line (a progress bar) redrawn in place at its bottom. Every line
// the program writes to either stream goes through here, so that it never lands in the
// middle of the status line: the status line is cleared first, under one lock, whichever
// thread writes.
#include <functional>
#include <string>

namespace platform {

// Whether standard error is a terminal (not a file, a pipe or the journal).
bool standardErrorIsTerminal();
// Standard error's width in characters; 80 when it is not a terminal or does not say.
int standardErrorColumns();

// Replaces the status line by text (one line, no wider than the terminal), with a carriage
// return and no line feed. Does nothing when standard error is not a terminal.
void drawStatusLine(const std::string& text);
// Takes the status line away, leaving the cursor at the start of its empty line.
void clearStatusLine();

// Writes text and a line feed to standard error, after the status line is cleared.
void writeStandardErrorLine(const std::string& text);
// Runs write (which writes to standard output or error) after the status line is cleared,
// before another thread can draw it again.
void withStatusLineCleared(const std::function<void()>& write);

}  // namespace platform

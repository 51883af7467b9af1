// What the command line asks of the window at start-up: a model to load, and the screenshot
// mode that paints once, saves the window as a PNG and ends the program.
#pragma once

#include "CommandLine.h"

class TForm1;

// Loads the command line's path as if it had been typed into the path box and Enter pressed,
// with the number box set to the number first; with a number alone, sets the number box as the
// user would, which loads the built-in template. Errors go to the window's error report.
void StartWith(TForm1& form, const TCommandLine& commandLine);

// Shows the window, loads as StartWith does, paints the GL view once and saves the window's
// client area with the GL pixels in place to commandLine.ScreenshotFile. Errors are written
// to standard error instead of a message box. Returns the program's exit code: 0 when the
// image was saved and nothing failed, 1 otherwise.
int TakeScreenshot(TForm1& form, const TCommandLine& commandLine);

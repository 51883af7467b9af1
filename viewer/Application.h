// The application's default error report: an error that ends a command reaches the user as a
// message box with the error's text, and never escapes into Qt's event loop.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <string>

class QWidget;

// The text the user sees for an error: its message, or a fixed text for an unknown one.
std::string ErrorText(const std::exception_ptr& error);

// A modal message box with the text, captioned with the application's name.
void ShowErrorMessage(const std::string& text, QWidget* parent = nullptr);

// Qt cannot carry an exception through its event loop. Handlers catch at their edge; this is
// the net for whatever a handler missed: the error is reported and the event counts as handled.
class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // How such an error reaches the user: a message box unless replaced.
    std::function<void(const std::string& text)> ShowError;
};

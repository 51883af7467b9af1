/*
 * Keeps an exception that escapes an event handler out of Qt's event loop: notify catches it,
 * ErrorText turns it into text, and ShowError, by default a message box with no parent, shows it.
 */
#include "Application.h"

#include "DisplayText.h"

#include <QMessageBox>
#include <QString>

std::string ErrorText(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the object inside an exception_ptr is reached; one not derived from
        // std::exception gets the fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

void ShowErrorMessage(const std::string& text, QWidget* parent) {
    QMessageBox::critical(parent, QCoreApplication::applicationName(), DisplayText(text));
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), ShowError([](const std::string& text) { ShowErrorMessage(text); }) {
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::string text = ErrorText(std::current_exception());
        if (ShowError)
            ShowError(text);
        return true;
    }
}

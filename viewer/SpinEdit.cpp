#include "SpinEdit.h"

#include "ModelPath.h"

#include <QFocusEvent>
#include <QLineEdit>

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TextMayHaveChanged);
    // The arrows and setValue rewrite the text with the text field's signals blocked.
    connect(this, &QSpinBox::valueChanged, this, &TSpinEdit::TextMayHaveChanged);
    FLastText = lineEdit()->text();
}

int TSpinEdit::Value() const {
    return SpinValue(lineEdit()->text().toStdString());
}

void TSpinEdit::SetValueSilently(int value) {
    FSilent = true;
    setValue(value);
    lineEdit()->setText(QString::number(value));
    TextMayHaveChanged();
    FSilent = false;
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
    // What a spin edit lets the user type: digits and signs, in any order and number; the value
    // is worked out from the text when it is needed.
    const bool typeable = std::all_of(input.cbegin(), input.cend(), [](QChar c) {
        return c.isDigit() || c == u'+' || c == u'-';
    });
    return typeable ? QValidator::Acceptable : QValidator::Invalid;
}

int TSpinEdit::valueFromText(const QString& text) const {
    return SpinValue(text.toStdString());
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    // QSpinBox rewrites the text from its stored value on leaving; only a number outside the
    // range is to be corrected, any other text stays as typed. The range holds when the focus
    // moves to another control, not when another window (a message box) takes it for a while.
    const QString typed = lineEdit()->text();
    const int value = Value();
    const bool toAnotherWindow =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    const int limited = toAnotherWindow ? value : std::clamp(value, minimum(), maximum());
    FSilent = true;
    QSpinBox::focusOutEvent(event);
    lineEdit()->setText(limited == value ? typed : QString::number(limited));
    FSilent = false;
    FLastText = typed; // announced while it was typed
    TextMayHaveChanged();
}

void TSpinEdit::TextMayHaveChanged() {
    const QString text = lineEdit()->text();
    if (text == FLastText)
        return;
    FLastText = text;
    if (!FSilent)
        emit Change();
}

#include "PathBox.h"

#include "DisplayText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

TPathBox::TPathBox(const QString& text, QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Enter is the form's (it loads); typed text never joins the list by itself.
    setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would change what Enter loads.
    setCompleter(nullptr);
    setMaxVisibleItems(10);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setText(text);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) {
            FKept = itemData(index).toByteArray().toStdString();
            emit Chosen(FKept);
        }
    });
}

void TPathBox::setText(const QString& text) {
    lineEdit()->setText(text);
}

void TPathBox::SetPath(const std::string& path) {
    FKept = path;
    lineEdit()->setText(DisplayText(path));
}

std::string TPathBox::PathBytes() const {
    return ::PathBytes(text(), FKept);
}

void TPathBox::SetList(const std::vector<std::string>& paths) {
    const QString editing = text();
    const int cursor = lineEdit()->cursorPosition();
    const QSignalBlocker quiet(this);
    clear();
    for (const std::string& path : paths)
        addItem(DisplayText(path), QByteArray::fromStdString(path));
    setCurrentIndex(-1);
    lineEdit()->setText(editing);
    lineEdit()->setCursorPosition(cursor);
}

void TPathBox::keyPressEvent(QKeyEvent* event) {
    // A combo box steps through its list with these keys; in a text box they do nothing (the
    // camera takes them). Alt+Down still opens the list.
    const bool listKey = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                         event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (listKey && !event->modifiers().testFlag(Qt::AltModifier)) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TPathBox::wheelEvent(QWheelEvent* event) {
    // Scrolling over the box must not load a model.
    event->ignore();
}

// The path box: an editable drop-down whose list holds the recent paths. For typing it is the
// text box it replaced (no completion, no insertion of what is typed, the arrow keys and the
// wheel never change its text); only choosing from the list picks an entry, and the form loads
// what was chosen.
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

class TPathBox : public QComboBox {
    Q_OBJECT
  public:
    explicit TPathBox(const QString& text, QWidget* parent = nullptr);

    // The text being edited, as a text box has it.
    QString text() const { return currentText(); }
    void setText(const QString& text);
    // Replaces the list; the text being edited stays as it is.
    void SetList(const std::vector<std::string>& paths);

  signals:
    // The user chose the path from the list.
    void Chosen(const QString& path);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

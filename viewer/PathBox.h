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
    // Shows path's bytes as text and keeps them, so that loading the text shown loads them.
    void SetPath(const std::string& path);
    // The bytes the text being edited stands for (see PathBytes).
    std::string PathBytes() const;
    // Replaces the list (each path's bytes kept beside its text); the text being edited stays.
    void SetList(const std::vector<std::string>& paths);

  signals:
    // The user chose the path (its bytes) from the list.
    void Chosen(const std::string& path);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    std::string FKept; // the bytes of the last path shown or chosen
};

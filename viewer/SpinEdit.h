// A number box that behaves like a classic spin edit: the text is free while the user types,
// a text that is not a number counts as the minimum, and the range is enforced by the arrows
// and when the box loses the focus.
#pragma once

#include <QSpinBox>

class QLineEdit;

class TSpinEdit : public QSpinBox {
    Q_OBJECT
  public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The number the text holds (not limited to the range while the user types).
    int Value() const;
    // Sets the text without emitting Change.
    void SetValueSilently(int value);
    QLineEdit* Edit() const { return lineEdit(); }

  signals:
    // Every change of the text, typed or made by the arrows or the range check.
    void Change();

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // QSpinBox changes its text in several ways, not all of them with the text field's own
    // signal: every path ends here, and Change goes out once per new text.
    void TextMayHaveChanged();

    bool FSilent = false;
    QString FLastText;
};

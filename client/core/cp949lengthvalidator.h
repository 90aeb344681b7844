#pragma once
#include <QValidator>

namespace core {

// Limits an edit to what a fixed CP949 field of the wire records can hold; QLineEdit::setMaxLength
// counts characters, but a Korean character takes two bytes.
class Cp949LengthValidator final : public QValidator {
    Q_OBJECT
  public:
    Cp949LengthValidator(std::size_t maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;
    std::size_t maxBytes() const { return maxBytes_; }

  private:
    std::size_t maxBytes_;
};

}  // namespace core

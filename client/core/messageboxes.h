#pragma once
// Every message box of the client goes through this seam: the running program shows real boxes, tests
// read what would have been shown and answer as scripted.
#include <QString>

namespace core {

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    virtual BoxAnswer Show(const QString& text, BoxIcon icon, BoxButtons buttons) = 0;

    void Tell(const QString& text, BoxIcon icon = BoxIcon::None) { Show(text, icon, BoxButtons::Ok); }
    bool AskYesNo(const QString& text, BoxIcon icon) {
        return Show(text, icon, BoxButtons::YesNo) == BoxAnswer::Yes;
    }
};

}  // namespace core

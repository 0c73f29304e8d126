#pragma once
// The dialog that sets the feed's address from the window: the address in use, OK, Cancel and
// "Built-in address". It takes what the companion's feed-url takes and says in one line why it
// refuses anything else.

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellory::ui {

class FeedAddressDialog : public QDialog {
public:
    explicit FeedAddressDialog(QWidget* parent = nullptr);

    // Before each opening: the address in use (the stored one; empty for the built-in address).
    void showAddress(const std::string& feedUrl);
    // After OK: the address to store, empty for the built-in one.
    const std::string& chosenUrl() const { return chosen_; }

    // OK: closes with the address when it may be one; otherwise says why and stays open.
    void tryAccept();
    // Puts the built-in address into the field.
    void useBuiltIn();

private:
    QLineEdit* addressEdit_ = nullptr;
    QLabel* refusalLabel_ = nullptr;
    std::string chosen_;
};

} // namespace pellory::ui

/*
 * Builds a fixed-size dialog holding a prompt, an address field, a hidden refusal line and OK,
 * Cancel and Built-in buttons. The caller runs showAddress before each opening to refill the field
 * and reset the refusal line and chosen_. OK goes to tryAccept, which checks the text with
 * feedUrlRefusal: on a refusal it shows the reason and keeps the dialog open, otherwise it stores
 * the result in chosen_ and accepts. Editing the field hides an old refusal until the next OK.
 */
#include "ui/feed_address_dialog.h"

#include "model/app_state.h"
#include "persistence/feed_url_edit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellory::ui {

FeedAddressDialog::FeedAddressDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Feed address"));
    setAccessibleName(QStringLiteral("Feed address"));

    auto* prompt = new QLabel(QStringLiteral("&Address of the weekly calendar feed "
                                             "(http, https or file):"),
                              this);
    prompt->setObjectName(QStringLiteral("feedAddressLabel"));
    addressEdit_ = new QLineEdit(this);
    addressEdit_->setObjectName(QStringLiteral("feedAddressEdit"));
    addressEdit_->setAccessibleName(QStringLiteral("Feed address"));
    addressEdit_->setMinimumWidth(420);
    // With the "&" in the prompt, Alt+A moves focus into the field.
    prompt->setBuddy(addressEdit_);

    // Empty until OK finds something wrong; a screen reader hears it by its name.
    refusalLabel_ = new QLabel(this);
    refusalLabel_->setObjectName(QStringLiteral("feedAddressRefusal"));
    refusalLabel_->setAccessibleName(QStringLiteral("Why the address was refused"));
    refusalLabel_->setTextFormat(Qt::PlainText);
    refusalLabel_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("feedAddressButtons"));
    QPushButton* builtIn =
        buttons->addButton(QStringLiteral("&Built-in address"), QDialogButtonBox::ResetRole);
    builtIn->setObjectName(QStringLiteral("builtInButton"));
    // Without this, Enter while Built-in has focus would press it instead of the default OK.
    builtIn->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    // Enter in the field is OK, wherever the style puts the button.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { tryAccept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(builtIn, &QPushButton::clicked, this, [this] { useBuiltIn(); });
    // A changed field is judged again at the next OK.
    connect(addressEdit_, &QLineEdit::textEdited, refusalLabel_, &QLabel::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(addressEdit_);
    layout->addWidget(refusalLabel_);
    layout->addWidget(buttons);
    // The dialog takes the layout's size hint, so showing or hiding the refusal line grows or
    // shrinks it, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FeedAddressDialog::showAddress(const std::string& feedUrl) {
    // An empty stored address means the built-in one, so the field shows kDefaultFeedUrl.
    // Selecting it all lets typing replace it.
    addressEdit_->setText(QString::fromStdString(feedUrl.empty() ? kDefaultFeedUrl : feedUrl));
    addressEdit_->selectAll();
    addressEdit_->setFocus(Qt::OtherFocusReason);
    refusalLabel_->clear();
    refusalLabel_->hide();
    // Clearing it keeps a cancelled opening from returning the address of an earlier OK.
    chosen_.clear();
}

void FeedAddressDialog::useBuiltIn() {
    // setText emits no textEdited, so the refusal line is hidden here by hand.
    addressEdit_->setText(QString::fromUtf8(kDefaultFeedUrl));
    refusalLabel_->hide();
    addressEdit_->setFocus(Qt::OtherFocusReason);
}

void FeedAddressDialog::tryAccept() {
    const std::string url = addressEdit_->text().toStdString();
    // A set result is the one-line reason for refusing; an unset one lets the address through.
    if (const auto refusal = feedUrlRefusal(url)) {
        refusalLabel_->setText(QString::fromStdString(*refusal));
        refusalLabel_->show();
        addressEdit_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The built-in address is stored as no address, so that the file names none.
    chosen_ = url == kDefaultFeedUrl ? std::string() : url;
    accept();
}

} // namespace pellory::ui

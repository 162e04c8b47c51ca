/*
 * Wraps QMessageBox for the program's modal questions and notices. It maps the game's Icon,
 * Buttons and Answer values onto Qt's and converts the UTF-8 text to a QString. AskUser builds
 * either a lone OK box or a Yes/No box with an optional Cancel. TellUnlessTurnedOff adds a
 * translated "do not show again" check box and reports whether it was ticked.
 */
#include "ui/message_box.h"

#include <QCheckBox>
#include <QMessageBox>

namespace mosvik {

namespace {

QMessageBox::Icon ToQtIcon(Icon icon) {
    switch (icon) {
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the three named cases, which gets no icon.
    return QMessageBox::NoIcon;
}

} // namespace

Answer AskUser(QWidget* parent, std::string_view text, Icon icon, Buttons buttons) {
    const QString message = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (buttons == Buttons::Ok) {
        QMessageBox box(ToQtIcon(icon), QStringLiteral("Mosvik"), message, QMessageBox::Ok, parent);
        box.exec();
        return Answer::Ok;
    }
    const bool cancel = buttons == Buttons::YesNoCancel;
    QMessageBox box(
        ToQtIcon(icon), QStringLiteral("Mosvik"), message,
        QMessageBox::Yes | QMessageBox::No | (cancel ? QMessageBox::Cancel : QMessageBox::NoButton), parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box picks the button that ends the question without a choice: Cancel
    // when shown, otherwise No.
    box.setEscapeButton(cancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Any other result, such as a closed box, is read as the escape button's answer.
        return cancel ? Answer::Cancel : Answer::No;
    }
}

bool TellUnlessTurnedOff(QWidget* parent, std::string_view text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Mosvik"),
                    QString::fromUtf8(text.data(), qsizetype(text.size())), QMessageBox::Ok, parent);
    // The box owns it.
    auto* turnOff = new QCheckBox(QString::fromStdString(Translate(DoNotShowAgain)), &box);
    box.setCheckBox(turnOff);
    box.exec();
    return turnOff->isChecked();
}

} // namespace mosvik

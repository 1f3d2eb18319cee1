#pragma once

#include "framework/observable.h"

#include <QString>

class BusyButton;
class QAbstractButton;
class QIcon;
class QLabel;
class QLineEdit;
class QWidget;

// The pieces the sign-in, registration and password pages are built from.
namespace AuthForm {
// A grey icon-font glyph for a field's leading or trailing action.
QIcon glyphIcon(const QString &glyph);
// A white rounded field with the hint (also its accessible name) and a leading icon.
QLineEdit *field(const QString &hint, const QString &icon, QWidget *parent);
// An eye at the field's end flips `hidden`; the field shows dots while it is true.
void addPasswordEye(QLineEdit *field, framework::Observable<bool> &hidden);
// The page's heading, 30 px white.
QLabel *heading(const QString &text, QWidget *parent);
// The round 15 px box bound to `checked`, then "我已阅读并同意《用户协议》和《隐私政策》".
QWidget *agreementRow(framework::Observable<bool> &checked, QAbstractButton **box, QWidget *parent);
// A full-width button in the theme colour.
void stylePrimary(BusyButton *button);
} // namespace AuthForm

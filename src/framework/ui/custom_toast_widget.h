#pragma once

#include "utils/toast_util.h"

#include <QWidget>

// One toast: a small round kind icon in the theme colour and the message, wrapping at 250 px. Its
// host lifts it off the page on a white surface.
class CustomToastWidget : public QWidget
{
    Q_OBJECT
public:
    CustomToastWidget(const QString &text, ToastKind kind, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    ToastKind kind() const { return m_kind; }

private:
    QString m_text;
    ToastKind m_kind;
};

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The shape every dialog shares: a title strip in the theme's primary colour with a close icon,
// a white body and two equal buttons "确 认" and "取 消", 300 wide. Confirming (the button, or
// Enter anywhere in the dialog) emits confirmed();
// the dialog stays open until its owner accepts it, so a failed check can keep it showing.
class AppDialog : public QDialog
{
    Q_OBJECT
public:
    AppDialog(const QString &title, QWidget *parent);
    // A dialog whose confirm button is `confirm` (a button that can show more than text).
    AppDialog(const QString &title, QPushButton *confirm, QWidget *parent);

    QVBoxLayout *body() const { return m_body; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    // A dialog that cannot be dismissed: no close icon, no cancel button, Esc ignored.
    void setDismissible(bool dismissible);
    // A body made of one line of text.
    static AppDialog *message(const QString &title, const QString &text, QWidget *parent);

Q_SIGNALS:
    void confirmed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *titleStrip(const QString &title);

    QVBoxLayout *m_body;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
    QToolButton *m_closeIcon = nullptr;
    bool m_dismissible = true;
};

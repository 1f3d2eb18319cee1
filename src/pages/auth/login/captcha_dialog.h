#pragma once

#include <QDialog>

class BusyButton;
class CaptchaController;
class CodeCellsInput;
class QPushButton;
class QStackedWidget;

// The captcha step of sign-in, registration and password reset: the picture (tap for a new one,
// or the reload box after a failure), the four-cell input, the page's confirm button and
// "取 消". Closing it, in any way, tells the controller, which cancels its running request.
class CaptchaDialog : public QDialog
{
    Q_OBJECT
public:
    CaptchaDialog(CaptchaController *controller, const QString &hint, const QString &confirmText, QWidget *parent);

    CodeCellsInput *cells() const { return m_cells; }
    BusyButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *reloadBox() const { return m_reload; }
    QPushButton *picture() const { return m_picture; }

Q_SIGNALS:
    // All four cells are filled.
    void codeEntered(const QString &code);
    void confirmed();

private:
    QWidget *pictureArea();
    void showPictureState();

    CaptchaController *m_controller;
    QStackedWidget *m_pictureStates;
    QPushButton *m_picture;
    QPushButton *m_reload;
    CodeCellsInput *m_cells;
    BusyButton *m_submit;
    QPushButton *m_cancel;
};

#pragma once

#include <QWidget>

class QPushButton;

// "/accountManage": an app bar "账户管理" over a card with the e-mail row and "修改密码".
class AccountManagePage : public QWidget
{
    Q_OBJECT
public:
    explicit AccountManagePage(QWidget *parent = nullptr);

    QPushButton *emailRow() const { return m_emailRow; }
    QPushButton *passwordRow() const { return m_passwordRow; }

private:
    QWidget *appBar();
    QPushButton *row(const QString &icon, const QString &title, const QString &trailing, bool trailingIsIcon);

    QPushButton *m_emailRow;
    QPushButton *m_passwordRow;
};

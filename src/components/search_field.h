#pragma once

#include <QLineEdit>

// The search field of a list page: a line edit of a fixed size with its "关闭搜索" button inside
// its right end. Every page that searches its list uses it, so they look and behave alike.
class SearchField : public QLineEdit
{
    Q_OBJECT
public:
    SearchField(const QString &hint, int maxLength, QWidget *parent = nullptr);

Q_SIGNALS:
    void closeRequested();
};

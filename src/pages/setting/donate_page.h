#pragma once

#include <QWidget>

// "/donate": the two payment code pictures; a tap saves one to the picture album.
class DonatePage : public QWidget
{
    Q_OBJECT
public:
    explicit DonatePage(QWidget *parent = nullptr);

private:
    QWidget *picture(const QString &resource, const QString &name, const QString &fileName);
};

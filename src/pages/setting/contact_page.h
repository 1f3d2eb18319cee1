#pragma once

#include <QWidget>

// "/contact": the four contact channels; each link copies its line's value to the clipboard.
class ContactPage : public QWidget
{
    Q_OBJECT
public:
    explicit ContactPage(QWidget *parent = nullptr);

    struct Channel
    {
        QString label;
        QString value;
        QString link;
        QString name; // accessible name of the link: which value it copies
    };
    static QList<Channel> channels();

protected:
    void paintEvent(QPaintEvent *event) override;
};

#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

// The pinned bar 40 high on top of a page inside the home window: a "返回" button that pops the
// navigator holding the page.
class BackBar : public QWidget
{
    Q_OBJECT
public:
    explicit BackBar(QWidget *page);

    // The "返回" button itself, for a bar laid out by its page.
    static QPushButton *backButton(QWidget *parent);
};

// A page heading: an icon and a title in the primary colour, size 17.
QWidget *pageHeading(const QString &icon, const QString &title, QWidget *parent);

// Lays `page` out as the back bar over a scrolling column that starts with the page heading;
// the page adds its sections to the returned column.
QVBoxLayout *backBarPageColumn(QWidget *page, const QString &icon, const QString &title);

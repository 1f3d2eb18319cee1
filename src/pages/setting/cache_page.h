#pragma once

#include <QWidget>

class CacheController;

// "/cache": the four cache rows in a full-window page; a tap on a row cleans its cache.
class CachePage : public QWidget
{
    Q_OBJECT
public:
    explicit CachePage(QWidget *parent = nullptr);
};

#pragma once

#include "pages/setting/cache_controller.h"

#include <QAbstractButton>

class QLabel;
class QPushButton;
class QStackedWidget;

// One cache's row: its icon and label on the left; on the right a spinner while the cache is
// busy, else its size. With a "清理" button the button starts the cleaning; without one a tap on
// the row does, busy or not.
class CacheRow : public QAbstractButton
{
    Q_OBJECT
public:
    enum Style { WithCleanButton, TapToClean };

    CacheRow(CacheController *controller, CacheController::Cache cache, Style style, QWidget *parent = nullptr);

    static QString iconOf(CacheController::Cache cache);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/*
 * Builds the settings row that shows the caches' usage and offers their cap. The usage text
 * follows the controller's observable, and a choice in the list goes straight to setCap.
 */
#include "pages/setting/cache_cap_row.h"

#include "framework/ui/icons.h"
#include "pages/setting/cache_controller.h"
#include "pages/setting/setting_section.h"
#include "utils/common_util.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

QWidget *cacheCapRow(CacheController *controller, QWidget *parent)
{
    auto *control = new QWidget(parent);
    auto *line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    auto *usage = new QLabel(control);
    usage->setObjectName(QStringLiteral("cacheUsage"));
    usage->setStyleSheet(QStringLiteral("color: #636363;"));
    framework::observe(controller->usage, usage, [usage](const QString &text) { usage->setText(text); });
    line->addWidget(usage);
    auto *caps = new QComboBox(control);
    caps->setAccessibleName(QStringLiteral("缓存上限"));
    for (qint64 cap : controller->capChoices())
        caps->addItem(CommonUtil::readableSize(cap), cap);
    // capChoices includes the stored cap, so the lookup finds an entry.
    caps->setCurrentIndex(caps->findData(controller->cap()));
    // activated fires for the user's choices and not for setCurrentIndex, so filling the list
    // never writes the setting. The byte count travels as item data, free of the label's rounding.
    QObject::connect(caps, &QComboBox::activated, controller,
                     [caps, controller](int index) { controller->setCap(caps->itemData(index).toLongLong()); });
    line->addWidget(caps);
    QWidget *row = settingRow(parent, Icons::folder, QStringLiteral("缓存上限"), control);
    // The label names the list, which is what keys and a screen reader reach.
    for (QLabel *label : row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == control)
            label->setBuddy(caps);
    }
    return row;
}

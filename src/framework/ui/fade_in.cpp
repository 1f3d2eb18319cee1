#include "framework/ui/fade_in.h"

#include <QVariantAnimation>

namespace framework {

QVariantAnimation *fadeIn(QObject *owner, std::function<void(qreal)> apply)
{
    auto *fade = new QVariantAnimation(owner);
    fade->setDuration(500);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply)](const QVariant &value) { apply(value.toReal()); });
    return fade;
}

} // namespace framework

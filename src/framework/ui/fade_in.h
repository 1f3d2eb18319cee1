#pragma once

#include <QtGlobal>

#include <functional>

class QObject;
class QVariantAnimation;

namespace framework {

// The half-second fade from transparent to opaque with which covers and lists appear. `apply`
// receives each step's opacity (0 to 1); start the animation whenever the content changes.
QVariantAnimation *fadeIn(QObject *owner, std::function<void(qreal)> apply);

} // namespace framework

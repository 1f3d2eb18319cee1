#include "utils/dio/request_body.h"

namespace RequestBody {

QJsonObject merged(QJsonObject into, const QJsonObject &from)
{
    for (auto it = from.begin(); it != from.end(); ++it)
        into.insert(it.key(), it.value());
    return into;
}

} // namespace RequestBody

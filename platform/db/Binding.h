#pragma once

#include "Dialect.h"
#include "FieldType.h"

#include <QVariant>

namespace db {

// How a parameter is bound.
enum class ParamType { Any, Float, Integer, Date, DateTime, Text };

// The value handed to the driver for a field's value of the type. A null is a
// null text (both drivers accept it for any column); text and long text go
// as text and binary as a byte array, whatever the value was set as;
// timestamps travel as text on PostgreSQL, whose Qt driver would send them as
// UTC instants that the server turns back with its own time zone; an exact
// decimal goes to Oracle as a double, since Oracle reads number text with the
// session's decimal character, and to PostgreSQL as its digits.
QVariant bindValue(const QVariant &value, FieldType type, Dialect dialect);

// The value handed to the driver for a parameter set as `value` and bound as `type`.
QVariant bindParameter(const QVariant &value, ParamType type, Dialect dialect);

} // namespace db

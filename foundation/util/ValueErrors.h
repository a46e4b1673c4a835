#pragma once

// Errors of the value conversions (text, variants, money, dates) and of the arithmetic on them.
// The messages follow the original platform's run-time library, so logs read the same.

#include "foundation/util/Exception.h"

namespace zyl {

// A text, variant or format argument that cannot be converted.
ZYL_DECLARE_EXCEPTION(EConvertError, ZylException);
// A variant of one kind read as a kind it cannot become (Null as a number, for instance).
ZYL_DECLARE_EXCEPTION(EVariantTypeCastError, EConvertError);
// Arithmetic failures of the value types.
ZYL_DECLARE_EXCEPTION(EMathError, ZylException);
ZYL_DECLARE_EXCEPTION(EZeroDivide, EMathError);
ZYL_DECLARE_EXCEPTION(EOverflow, EMathError);

}  // namespace zyl

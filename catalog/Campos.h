#pragma once

// Reading the columns of a row that may lack them: a missing column or a NULL gives the default.

#include "foundation/data/Query.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>

namespace vexa {

std::string TextoCampo(zyl::IDataSet& dataSet, const std::string& nome, const std::string& padrao = {});
int32_t InteiroCampo(zyl::IDataSet& dataSet, const std::string& nome, int32_t padrao = 0);
double RealCampo(zyl::IDataSet& dataSet, const std::string& nome, double padrao = 0);
zyl::Currency MoedaCampo(zyl::IDataSet& dataSet, const std::string& nome);
zyl::TDateTime DataCampo(zyl::IDataSet& dataSet, const std::string& nome);
// An "S"/"N" column: true when its first character is 'S' or '1'.
bool FlagCampo(zyl::IDataSet& dataSet, const std::string& nome, bool padrao);

}  // namespace vexa

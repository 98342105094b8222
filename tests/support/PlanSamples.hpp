// Sample plan records for tests: one plan with every optional field set, one with none.
#pragma once

#include "Vessik/model/InstallPlan.hpp"

namespace bramlet::test {

vessik::Uuid sampleUuid(); // 0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D
vessik::InstallPlan fullySetPlan();
vessik::InstallPlan minimalPlan();

} // namespace bramlet::test

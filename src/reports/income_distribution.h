// The income distribution report: for every service of the catalogue, the quantity sold
// and the income billed on the bills of a period, with the profit (income less the
// service's cost of the quantity) or the tax (income plus the lines' tax).
#pragma once

void income_distribution_report();

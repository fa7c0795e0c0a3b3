#include "output/print/estimate_print.h"

namespace tplprint {

void EstimatePrint::Cover()
{
}

}  // namespace tplprint

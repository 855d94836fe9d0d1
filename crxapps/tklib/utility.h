// The module's text geometry toolkit and error reporter: the one header the commands include.
//
// Errors: every toolkit function answers false on failure; each part's header says which failures it reports.
#pragma once

#include "crxapps/tklib/coord_trans.h"
#include "crxapps/tklib/just_point.h"
#include "crxapps/tklib/justification.h"
#include "crxapps/tklib/report_error.h"
#include "crxapps/tklib/set_justification.h"
#include "crxapps/tklib/text_corners.h"
#include "crxapps/tklib/text_kinds.h"
#include "crxapps/tklib/text_transforms.h"

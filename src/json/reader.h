#pragma once

// A strict, streaming JSON reader: records are decoded straight from the token
// stream, and every error names its line and column.

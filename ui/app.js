'use strict';
// Placeholder: the page's behaviour comes in its own change.

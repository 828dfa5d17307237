'use strict';
// The launcher's version, read where the build reads it for base/version.hpp:
// the project line of CMakeLists.txt. So a new version is written once.
const fs = require('node:fs');
const path = require('node:path');

const CMAKE_LISTS = path.resolve(__dirname, '..', '..', '..', 'CMakeLists.txt');
const found = /^project\(\s*\S+\s+VERSION\s+([0-9][^\s)]*)/m.exec(fs.readFileSync(CMAKE_LISTS, 'utf8'));
if (!found) throw new Error(`no project version in ${CMAKE_LISTS}`);

module.exports = { APP_VERSION: found[1] };

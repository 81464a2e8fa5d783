// Validates glTF files with the Khronos glTF Validator and prints its report
// of each as one JSON line: node gltf_validate.js VALIDATOR_FOLDER FILE...
// (VALIDATOR_FOLDER holds the npm package gltf-validator).
'use strict';
const fs = require('fs');
const path = require('path');

const validator = require(path.resolve(process.argv[2]));

async function main() {
  for (const file of process.argv.slice(3)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
      uri: path.basename(file),
      maxIssues: 0,  // every issue, however many
    });
    console.log(JSON.stringify(report));
  }
}

main().catch((error) => {
  console.error(String(error));
  process.exit(1);
});

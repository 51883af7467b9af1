#!/usr/bin/env node
// Runs the Khronos glTF Validator on each file named and prints one line per file:
//   "<errors> errors, <warnings> warnings, <infos> infos: <path>"
// followed by an indented line for each of the first ten errors ("  CODE pointer: message").
// Exit status: 0 when no file has errors, 1 when one has, 2 when a file could not be validated
// or the validator is missing.
//
// The validator is the npm package gltf-validator that scripts/setup.sh installs under
// build-tools/gltf-validator; GLTF_VALIDATOR_MODULE names another copy.
'use strict';

const fs = require('fs');
const path = require('path');

function loadValidator() {
    const where = process.env.GLTF_VALIDATOR_MODULE ||
        path.join(__dirname, '..', 'build-tools', 'gltf-validator', 'node_modules',
                  'gltf-validator');
    try {
        return require(where);
    } catch (error) {
        console.error(`gltf-validate: the validator is missing (${where}): run scripts/setup.sh`);
        process.exit(2);
    }
}

// A .gltf file's buffer and images lie beside it.
function readBeside(file) {
    return (uri) => new Promise((resolve, reject) => {
        fs.readFile(path.resolve(path.dirname(file), decodeURIComponent(uri)),
                    (error, data) => error ? reject(error.toString()) : resolve(data));
    });
}

async function validate(validator, file) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
        uri: path.basename(file),
        maxIssues: 0,
        externalResourceFunction: readBeside(file),
    });
    const issues = report.issues;
    console.log(`${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                `${issues.numInfos} infos: ${file}`);
    const errors = issues.messages.filter((message) => message.severity === 0);
    for (const message of errors.slice(0, 10))
        console.log(`  ${message.code} ${message.pointer || ''}: ${message.message}`);
    return issues.numErrors;
}

async function main() {
    const files = process.argv.slice(2);
    if (files.length === 0) {
        console.error('Usage: gltf-validate.js FILE...');
        return 2;
    }
    const validator = loadValidator();
    let status = 0;
    for (const file of files) {
        try {
            if (await validate(validator, file) > 0)
                status = Math.max(status, 1);
        } catch (error) {
            console.error(`gltf-validate: ${file}: ${error}`);
            status = 2;
        }
    }
    return status;
}

main().then((status) => process.exit(status));

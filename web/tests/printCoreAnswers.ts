// Prints the fake core's answer per command as JSON, for the window suite's contract test.
// Run: vite-node tests/printCoreAnswers.ts
import { coreAnswers } from "./coreAnswers";

process.stdout.write(`${JSON.stringify(coreAnswers)}\n`);

// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes one FIT file with the official FIT SDK and prints what it read as JSON, for the tests:
// { "isFIT", "integrity", "errors", "messages", "order" }, order being the global message number
// of every message as read. Times stay FIT seconds.
import { readFileSync } from "node:fs";
import { Decoder, Stream } from "@garmin/fitsdk";

const path = process.argv[2];
if (!path) {
  console.error("usage: node decode.mjs FILE.fit");
  process.exit(2);
}

const stream = Stream.fromBuffer(readFileSync(path));
const decoder = new Decoder(stream);
const isFIT = Decoder.isFIT(stream);
const integrity = decoder.checkIntegrity();
const order = [];
const { messages, errors } = decoder.read({
  mesgListener: (messageNumber) => order.push(messageNumber),
  convertTypesToStrings: true,
  convertDateTimesToDates: false,
  mergeHeartRates: false,
  includeUnknownData: true,
});

process.stdout.write(JSON.stringify({
  isFIT,
  integrity,
  errors: errors.map((e) => String(e && e.message ? e.message : e)),
  messages,
  order,
}));

// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a FIT activity or course with the official FIT SDK's Encoder, from a JSON description, so
// the FIT import is tested on files another writer made:
//   node encode_activity.mjs DESCRIPTION.json OUT.fit
// DESCRIPTION: { file: "activity"|"course", sport, subSport, start (ISO time), stepSeconds,
//         points: [[lat, lng], ...], cadence, fractionalCadence (on records and the session, as
//         watches write a running cadence: strides a minute and its half), restingHeartRate,
//         maxHeartRate, name, developerField (a developer field on every record), noSession }
import { readFileSync, writeFileSync } from "node:fs";
import { Encoder, Profile } from "@garmin/fitsdk";

const [descriptionPath, outPath] = process.argv.slice(2);
if (!descriptionPath || !outPath) {
  console.error("usage: node encode_activity.mjs DESCRIPTION.json OUT.fit");
  process.exit(2);
}
const description = JSON.parse(readFileSync(descriptionPath, "utf8"));
const semicircles = (degrees) => Math.round(degrees * (2 ** 31 / 180));
const start = new Date(description.start);
const step = description.stepSeconds ?? 1;
const at = (seconds) => new Date(start.getTime() + seconds * 1000);
const course = description.file === "course";

// Great-circle distance on the 6371 km sphere, for the records' distance field.
const radians = (d) => (d * Math.PI) / 180;
const haversine = ([la1, lo1], [la2, lo2]) => {
  const a = Math.sin(radians(la2 - la1) / 2) ** 2 +
    Math.cos(radians(la1)) * Math.cos(radians(la2)) * Math.sin(radians(lo2 - lo1) / 2) ** 2;
  return 2 * 6371000 * Math.asin(Math.min(1, Math.sqrt(a)));
};

const fieldDescriptions = {};
const developerDataIdMesg = {
  mesgNum: Profile.MesgNum.DEVELOPER_DATA_ID, applicationId: Array(16).fill(7), applicationVersion: 1,
  developerDataIndex: 0,
};
const fieldDescriptionMesg = {
  mesgNum: Profile.MesgNum.FIELD_DESCRIPTION, developerDataIndex: 0, fieldDefinitionNumber: 0,
  fitBaseTypeId: 0x88, fieldName: "Doughnuts Earned", units: "doughnuts", nativeMesgNum: Profile.MesgNum.RECORD,
};
if (description.developerField)
  fieldDescriptions[0] = { developerDataIdMesg, fieldDescriptionMesg };

const encoder = new Encoder({ fieldDescriptions });
encoder.onMesg(Profile.MesgNum.FILE_ID, {
  type: course ? "course" : "activity", manufacturer: "development", product: 1, timeCreated: start,
  serialNumber: 1234,
});
if (description.developerField) {
  encoder.writeMesg(developerDataIdMesg);
  encoder.writeMesg(fieldDescriptionMesg);
}
if (description.restingHeartRate != null)
  encoder.onMesg(Profile.MesgNum.USER_PROFILE, { restingHeartRate: description.restingHeartRate, weight: 70 });
if (description.maxHeartRate != null)
  encoder.onMesg(Profile.MesgNum.ZONES_TARGET, { maxHeartRate: description.maxHeartRate, hrCalcType: "percentMaxHr" });
if (course)
  encoder.onMesg(Profile.MesgNum.COURSE, { name: description.name ?? "", sport: description.sport ?? "running" });
encoder.onMesg(Profile.MesgNum.EVENT, { timestamp: start, event: "timer", eventType: "start" });

const points = description.points ?? [];
let distance = 0;
points.forEach((p, i) => {
  if (i > 0)
    distance += haversine(points[i - 1], p);
  const record = {
    timestamp: at(i * step), positionLat: semicircles(p[0]), positionLong: semicircles(p[1]), distance,
    altitude: 10, heartRate: course ? undefined : 140, cadence: description.cadence,
    fractionalCadence: description.fractionalCadence,
  };
  if (description.developerField)
    record.developerFields = { 0: i * 0.5 };
  encoder.onMesg(Profile.MesgNum.RECORD, record);
});
const seconds = Math.max(0, (points.length - 1) * step);
const end = at(seconds);
encoder.onMesg(Profile.MesgNum.EVENT, { timestamp: end, event: "timer", eventType: "stopAll" });
if (course) {
  // A turn at the start and the finish, as course editors mark them.
  for (const [i, name] of [[0, "Start"], [points.length - 1, "Finish"]]) {
    if (points[i])
      encoder.onMesg(Profile.MesgNum.COURSE_POINT, {
        timestamp: at(i * step), positionLat: semicircles(points[i][0]), positionLong: semicircles(points[i][1]),
        type: "generic", name,
      });
  }
}
encoder.onMesg(Profile.MesgNum.LAP, {
  timestamp: end, startTime: start, totalElapsedTime: seconds, totalTimerTime: seconds, totalDistance: distance,
});
if (!course && !description.noSession) {
  encoder.onMesg(Profile.MesgNum.SESSION, {
    timestamp: end, startTime: start, sport: description.sport ?? "running", subSport: description.subSport ?? "generic",
    totalElapsedTime: seconds, totalTimerTime: seconds, totalDistance: distance, avgCadence: description.cadence,
    avgFractionalCadence: description.fractionalCadence,
    maxHeartRate: 150, avgHeartRate: 140, numLaps: 1, firstLapIndex: 0,
  });
  encoder.onMesg(Profile.MesgNum.ACTIVITY, { timestamp: end, numSessions: 1, type: "manual", totalTimerTime: seconds });
}
writeFileSync(outPath, encoder.close());

#pragma once

// Whether a squad or a player may capture a strategic point, and how fast a squad captures:
// the squad capture bag ("squad_capture_strategic_point_ext"), the point's bag and its
// StrategicPointExt. The squad and entity capture states and the point's own step ask them.
// Simulation thread.

class Entity;
class Player;
class Squad;

// The squad's capture bag has "can_capture" or "can_uncapture" set; with `checkHold`, the squad
// is not in a hold; squad modifier 7 is enabled (an untouched one counts); and some member is
// alive and conscious. False for a null squad or one without the bag.
bool CanSquadCaptureNow(const Squad* squad, bool checkHold);
// The squad may capture the point: it can capture (hold check on), the point's blueprint has a
// "strategic_point_ext" that lets the squad's blueprint capture, and, when the squad's owner
// does not see the point and `checkVisibility` is set, the owner's player test alone decides
// (CanPlayerCapturePoint). Otherwise a point with a StrategicPointExt must take the squad
// (StrategicPointExt::CanSquadCapture) and be captured by no other squad; then the owner's
// player test decides.
bool CanSquadCapturePoint(const Squad* squad, const Entity* point, bool checkVisibility);
// The entity has a StrategicPointExt; unless `checkVisibility` is set and the player does not
// see the point, its capture test for the player must pass (`force` passed on); then `force`,
// else entity modifier 36 of the point, decides.
bool CanPlayerCapturePoint(const Entity* point, const Player* player, bool force,
                           bool checkVisibility);
// The bag's "capture_rate_multiplier" (1 without a bag) through squad modifier 0, then through
// entity modifier 35 of the point.
float GetSquadCaptureRate(const Squad* squad, const Entity* point);

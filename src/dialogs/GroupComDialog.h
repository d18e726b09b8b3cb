// The group's property dialog ("EditGroupCom", "Group Editor"): the common
// settings of a group, edited in place.
#pragma once

class GroupCom;

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunGroupComDialog(GroupCom* group);
